"""A native program at a pseudo-terminal, typed at as a user types: each
line when the program waits for one, and what the terminal then shows.

The terminal is a new pseudo-terminal as the system makes it: canonical
input with echo, Ctrl+D as the end of a line without its line end (at an
empty line: a read of 0 bytes), and a line feed written out as CR LF.
The program waits when it is blocked in a read of its standard input
(/proc/PID/syscall); it has taken a line once that read has returned
(the count of reads in /proc/PID/io has grown).
"""
import os
import platform
import re
import select
import subprocess
import time

# The number of the read system call, by processor.
READ_CALL = {"x86_64": 0, "aarch64": 63, "riscv64": 63}[platform.machine()]
END_OF_LINE = b"\x04"  # Ctrl+D
# A terminal's line holds 4095 bytes and its line end at the most: what
# is typed beyond is lost.
LONGEST_LINE = 4096


def blocked_in_read_of_input(pid):
    try:
        with open(f"/proc/{pid}/syscall") as file:
            fields = file.read().split()
    except (FileNotFoundError, ProcessLookupError):
        return False
    return len(fields) > 1 and fields[0] == str(READ_CALL) and int(fields[1], 16) == 0


def reads_returned(pid):
    try:
        with open(f"/proc/{pid}/io") as file:
            return int(re.search(r"^syscr: (\d+)$", file.read(), re.MULTILINE).group(1))
    except (FileNotFoundError, ProcessLookupError):
        return None


def take_output(master, into, seconds):
    """What the terminal has to show, within `seconds`; False once the
    program's side of the terminal has closed."""
    while select.select([master], [], [], seconds)[0]:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # EIO: the program and its descendants are gone
            return False
        if not chunk:
            return False
        into += chunk
        seconds = 0
    return True


def terminal_run(program, typed, environment, astray=None, most_ends=64, seconds=120):
    """Runs `program` at a new pseudo-terminal, types the lines of `typed`
    (bytes, lines ended by line feeds; a last line without one is ended by
    Ctrl+D) whenever it waits, then Ctrl+D at every further wait. Returns
    the bytes the terminal received (the program's output and the echo of
    what was typed, in their order) and the exit status; or None once
    `astray`, asked of what the terminal shows after each line, is true
    (the run is then cut short)."""
    master, slave = os.openpty()
    process = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave,
                               env=environment, start_new_session=True)
    os.close(slave)
    shown = bytearray()
    rest, ends = typed, 0
    deadline = time.monotonic() + seconds
    try:
        while process.poll() is None:
            if time.monotonic() > deadline:
                raise TimeoutError(f"{program} at a terminal: no end after {seconds} s")
            take_output(master, shown, 0.001)
            if not blocked_in_read_of_input(process.pid):
                continue
            before = reads_returned(process.pid)
            # Whatever it wrote before it began to read is there now.
            take_output(master, shown, 0)
            if rest:
                line, newline, rest = rest.partition(b"\n")
                os.write(master, line + (b"\n" if newline else END_OF_LINE))
            else:
                ends += 1
                if ends > most_ends:
                    raise RuntimeError(f"{program} went on asking after the end of its input")
                os.write(master, END_OF_LINE)
            while process.poll() is None and reads_returned(process.pid) == before:
                if time.monotonic() > deadline:
                    raise TimeoutError(f"{program} at a terminal did not take its line")
                take_output(master, shown, 0.0005)
            if astray and astray(bytes(shown)):
                return None
        while take_output(master, shown, 1):
            pass
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()
        os.close(master)
    return bytes(shown), process.returncode


def screen_lines(text):
    """The lines a terminal shows for `text` (received as it is, with the
    line feeds that the terminal's output turns into CR LF): a carriage
    return goes back to the start of the line, a line feed down to the
    next, a tab to the next multiple of 8 columns, a backspace one column
    back; each line without its trailing blanks. The line where the
    cursor stands counts, empty or not."""
    lines, line, column = [], [], 0
    for character in text:
        if character == "\r":
            column = 0
        elif character == "\n":
            lines.append("".join(line).rstrip(" "))
            line = [" "] * column
        elif character == "\t":
            column = (column // 8 + 1) * 8
        elif character == "\b":
            column = max(0, column - 1)
        else:
            line.extend(" " * (column + 1 - len(line)))
            line[column] = character
            column += 1
    lines.append("".join(line).rstrip(" "))
    return lines
