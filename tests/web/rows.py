"""The dialogues that the page runs against the native program, by program:
the rows of the programs' own end-to-end tables that can be typed (no
carriage return, no byte 26: neither can be typed into the page's field).
Each is the bytes a user types, lines ended by Enter; a last line without
a line end is ended by Ctrl+D, and every read after the end by Ctrl+D at
the empty field."""

PAIRDOWN = [
    b"12\n18\n\n", b"18\n12\n\n", b"7\n7\n\n", b"17\n5\n\n", b"2147483647\n2147483647\n\n",
    b"0\n0\n\n", b"-5\n-5\n\n", b"4294967302\n4\n\n", b"  \n\t\n 12 34\n18\n",
    b"$C\n%10010\n\n", b"", b"-12\n18\n\n", b"0\n7\n\n", b"7\n0\n\n", b"-2147483648\n0\n\n",
    b"-2147483648\n-2147483648\n", b"2147483648\n6\n", b"-4\n-6\n", b"5\n",
    b"2147483647\n1\n\n",
    # A line longer than the page's shared buffer of 65536 bytes, pasted.
    b" " * 70000 + b"12\n18\n\n",
    # Entry errors: the plain report, status 106.
    b"x\n", b"12\n1.5\n", b"9223372036854775808\n", b"1\nx\n",
]

QUADREL = [
    b"1\n-3\n2\n\n", b"-1\n0\n4\n\n", b"1\n0\n-2\n\n", b"1\n2\n1\n\n", b"0.1\n0.2\n0.1\n\n",
    b"1\n0\n1\n\n", b"0\n2\n-3\n\n", b"0\n3\n1\n\n", b"0\n0\n5\n\n", b"1\n0\n0\n\n",
    b"0\n5\n0\n\n", b"0\n1\n-1.00105\n\n", b"0\n1\n-0.03125\n\n", b"0\n1\n0.00004\n\n",
    b"0\n1\n-1e20\n\n", b"1\n0\n-inf\n\n", b"0\n2\ninf\n\n", b"0\n1\n2e308\n\n",
    b"0\ninf\n1\n\n", b"0\n0\nnan\n\n", b"0\n0\ninf\n\n", b"0\n0\n-inf\n\n", b"0\n0\n0\n\n",
    b"-0\n2\n-3\n\n", b"0\n-0\n5\n\n", b"5e-324\n0\n0\n\n", b"0\n5e-324\n0\n\n",
    b"1\n1.3407807929942596e154\n0\n\n", b"1\n2\n\n", b"1\n2\n   ", b"1 9\n-3 x\n2\n",
    # The floating-point faults, each at its step, in the order of the steps.
    b"nan\n1\n1\n", b"0\nnan\n1\n", b"0\ninf\ninf\n", b"0\n1e-300\n-1e300\n", b"0\n1\nnan\n",
    b"4.5e307\n1\n1\n", b"inf\n1\n0\n", b"1\n1\n1e308\n", b"1\n1e200\n1\n",
    b"1\n1.3407807929942597e154\n0\n", b"1\ninf\ninf\n", b"-0.25\n1.3e154\n1e308\n",
    b"1\nnan\n1\n", b"1\n-inf\n0\n", b"1\ninf\n0\n", b"inf\n1\n-1\n", b"1e-300\n1e100\n0\n",
    b"1e-300\n-1e100\n0\n",
    b"4.1445230292290475e-317\n9.5367431640625e-07\n5.4861240687936887e+303\n",
    b"4.5e307\n1e200\n1\n", b"inf\n1e200\n0\n", b"1\n1e200\n1e308\n", b"nan\nnan\nnan\n",
    # Entry errors and the end of input where an entry is expected.
    b"x\n", b"1\n2,5\n", b"1\n2\n1e\n", b"1\n-\n", b"", b"1\n", b"1\n2\n", b"1\n2", b"1\n\n",
]

DIVSWEEP = [
    b"7\n\n", b"12\n\n", b"25\n\n", b"-9\n\n", b"2\n\n", b"3\n\n", b"1\n\n", b"0\n\n",
    b"-1\n\n", b"-2147483648\n\n", b"4\n\n", b"6\n\n", b"9\n\n", b"15\n\n",
    b"2147483646\n\n", b"2147483647\n\n", b"2147117569\n\n", b"4294967297\n\n",
    b"4294967300\n\n", b"2147483648\n\n", b"007\n\n", b"+13\n\n", b"$C\n\n",
    b"  \n\t\n   12\n\n", b"12 34\n\n", b"", b"   ",
    b"x\n\n", b"12abc\n\n", b"7.0\n\n", b"9223372036854775808\n\n",
]


def lines(texts):
    return "".join(f"{text}\n" for text in texts).encode()


# The rows whose dialogue does not depend on the secret (guesses outside 1
# to 100, entry errors, the end of input), then sweeps that win at the
# secret, whatever it is, and take the next line as the closing pause:
# up from 1 (every answer before it says smaller), down from 100 (greater),
# with blank lines, leading zeros and a second number, and 2^32 above.
GUESSWELL = [
    b"", b" \n\t\n", b"0\n", b"0\n0\n", b"-7\n3000000000\n101\n", b"x\n", b"0\n12abc\n",
    b"1.5\n", b"9223372036854775808\n",
    lines(range(1, 101)), lines(range(100, 0, -1)),
    b"0\n0\n-7\n" + lines(f"\t\n  00{k} 34" for k in range(1, 101)),
    lines(k + 2**32 for k in range(1, 101)),
]

# In a language whose decimal separator is the comma: the roots' texts,
# with the entries still typed with a point.
QUADREL_IN_FRENCH = [
    b"1\n-3\n2\n\n", b"1\n0\n-2\n\n", b"0\n1\n-0.03125\n\n", b"0\n1\n0.00004\n\n",
    b"0\n1\n-1.5e20\n\n", b"1\n0\n-inf\n\n", b"1\n2,5\n",
]

ROWS = {"pairdown": PAIRDOWN, "quadrel": QUADREL, "divsweep": DIVSWEEP, "guesswell": GUESSWELL,
        "quadrel_in_french": QUADREL_IN_FRENCH}
