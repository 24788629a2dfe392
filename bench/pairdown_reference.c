/* The subtractive loop written plainly, as the yardstick for pairdown. */
#include <stdio.h>

int main(void) {
    int a = 0, b = 0;
    if (scanf("%d %d", &a, &b) != 2) return 1;
    while (a != b) {
        if (a > b)
            a = a - b;
        else
            b = b - a;
    }
    printf("PGCD = %d\n", a);
    return 0;
}
