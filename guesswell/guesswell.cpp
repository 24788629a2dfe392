// guesswell: guess the secret whole number from 1 to 100; each wrong guess
// is answered with greater or smaller, the right one with the number of
// guesses it took.
#include <cstdint>

#include "console.hpp"
#include "secret_source.hpp"

std::int32_t MYSTERE;
std::int32_t VALEUR;
std::int32_t ESSAIS;

int main() {
    start_console();

    // Seeded before the first prompt, so the secret does not depend on how
    // fast the player answers.
    seed_from_clock();
    MYSTERE = draw_below(100) + 1;
    ESSAIS = 0;

    do {
        // A plain 32-bit count that wraps rather than overflows.
        ESSAIS = static_cast<std::int32_t>(static_cast<std::uint32_t>(ESSAIS) + 1u);

        write_text(standard_output, "saisie = ");
        check_io();
        end_write(standard_output);
        check_io();
        VALEUR = static_cast<std::int32_t>(read_integer());
        check_io();
        // Past the end of input every guess would be 0, never the secret:
        // the game stops here instead of prompting for ever.
        refuse_end_of_input();
        check_io();
        skip_line();
        check_io();

        if (VALEUR > MYSTERE) {
            write_integer(standard_output, VALEUR);
            check_io();
            write_text(standard_output, " est plus grand que le mystere");
            check_io();
            end_line(standard_output);
            check_io();
        } else if (VALEUR < MYSTERE) {
            write_integer(standard_output, VALEUR);
            check_io();
            write_text(standard_output, " est plus petit que le mystere");
            check_io();
            end_line(standard_output);
            check_io();
        }
    } while (VALEUR != MYSTERE);

    write_text(standard_output, "Bravo ! Nombre d'essais = ");
    check_io();
    write_integer(standard_output, ESSAIS);
    check_io();
    end_line(standard_output);
    check_io();

    skip_line();
    check_io();
    normal_end();
}
