/* peak_of PROGRAM: runs PROGRAM with this process's standard input and
   output and writes "<exit status> <peak resident kB>" of it to
   descriptor 3. A process's peak counts what it held before its exec, and
   a child spawned by a large benchmark holds the benchmark's pages until
   then: from this small process the peak is the program's own. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        close(3);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage use;
    if (wait4(pid, &status, 0, &use) != pid) return 2;
    dprintf(3, "%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, use.ru_maxrss);
    return 0;
}
