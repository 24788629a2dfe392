/* The divisor scan written plainly, as the yardstick for divsweep: one
   remainder for every candidate from 2 to n - 1. */
#include <stdio.h>

int main(void) {
    int n = 0, i, smallest = 0, largest = 0, found = 0;
    if (scanf("%d", &n) != 1) return 1;
    for (i = 2; i < n; i++) {
        if (n % i == 0) {
            found = 1;
            if (smallest == 0) smallest = i;
            largest = i;
        }
    }
    if (!found)
        printf("%d est premier\n", n);
    else
        printf("%d n'est pas premier, ses diviseurs min et max sont \nmin = %d\nmax = %d\n", n,
               smallest, largest);
    return 0;
}
