#!/usr/bin/env python3
"""Checks of the site as it is shipped (build/web/site).

    site_checks.py notices SITE LICENSE COMPILER
        LICENSE.txt is the programs' licence, then the notices of each
        library that the compiler links into the modules: each found from
        the link the compiler makes, by the Debian package it comes from,
        named with the holders that the package's copyright file gives for
        the whole of it, under the licence that file names.
"""
import os
import re
import subprocess
import sys
import tempfile

# The Debian packages of what the modules link, and the name each is
# known by in the notices.
LIBRARIES = [
    (re.compile(r"wasi-libc"), "wasi-libc"),
    (re.compile(r"libc\+\+-\d+-dev-wasm32"), "libc++"),
    (re.compile(r"libc\+\+abi-\d+-dev-wasm32"), "libc++abi"),
    (re.compile(r"libclang-rt-\d+-dev-wasm32"), "compiler-rt"),
]
# What a copyright file's licence name stands for in the notices.
LICENCE_TEXTS = {
    "CC0-1.0": ["CC0 1.0 Universal"],
    "APACHE-2-LLVM-EXCEPTIONS": ["Apache License\n                           Version 2.0, January 2004",
                                 "---- LLVM Exceptions to the Apache 2.0 License ----"],
}

failures = []


def fail(message):
    failures.append(message)
    print(f"FAIL: {message}")


def linked_files(compiler):
    """The libraries and objects the compiler's link of a module names,
    as files."""
    with tempfile.TemporaryDirectory(prefix="site-checks-") as folder:
        empty = os.path.join(folder, "empty.o")
        open(empty, "wb").close()
        shown = subprocess.run([compiler, "--target=wasm32-wasi", "-###", empty, "-o",
                                os.path.join(folder, "module.wasm")],
                               capture_output=True, text=True, check=True).stderr
    link = [line for line in shown.splitlines() if "wasm-ld" in line][-1]
    words = re.findall(r'"((?:[^"\\]|\\.)*)"', link)
    folders = [word[2:] for word in words if word.startswith("-L")]
    files = []
    for word in words[1:]:
        if word.startswith("-l"):
            name = f"lib{word[2:]}.a"
            found = [os.path.join(f, name) for f in folders if os.path.exists(os.path.join(f, name))]
            if not found:
                fail(f"the link names {word}, found in none of {folders}")
                continue
            files.append(found[0])
        elif word.endswith((".a", ".o")) and os.path.basename(word) != "empty.o":
            files.append(word)
    return files


def package_of(path):
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True,
                           text=True)
    if owner.returncode != 0:
        return None
    return owner.stdout.split(":")[0]


def whole_package_stanza(package):
    """Holders and licence of the copyright file's stanza "Files: *"."""
    with open(f"/usr/share/doc/{package}/copyright") as file:
        text = file.read()
    for stanza in text.split("\n\n"):
        if re.search(r"^Files: \*\s*$", stanza, re.MULTILINE):
            holders = re.search(r"^Copyright:(.*(?:\n .*)*)", stanza, re.MULTILINE).group(1)
            licence = re.search(r"^License: (\S+)", stanza, re.MULTILINE).group(1)
            return [h.strip() for h in holders.splitlines() if h.strip()], licence
    raise RuntimeError(f"{package}: no stanza for Files: *")


def check_notices(site, licence_path, compiler):
    with open(os.path.join(site, "LICENSE.txt")) as file:
        notices = file.read()
    with open(licence_path) as file:
        licence = file.read()
    if not notices.startswith(licence.rstrip("\n")):
        fail("LICENSE.txt does not start with the programs' licence")
    # The notices of the code of others, each under its section's title.
    titles = re.findall(r"^\d+\. (.*)\n-+$", notices, re.MULTILINE)
    named = set()
    for path in linked_files(compiler):
        package = package_of(path)
        library = next((name for pattern, name in LIBRARIES
                        if package and pattern.fullmatch(package)), None)
        if library is None:
            fail(f"the modules link {path} (package {package}), which no notice is known for")
            continue
        named.add(library)
        if not any(re.search(rf"(^|[ ,]){re.escape(library)}[ ,]", title) for title in titles):
            fail(f"no section of LICENSE.txt is titled with {library} ({path})")
        holders, licence_name = whole_package_stanza(package)
        for holder in holders:
            if holder not in notices:
                fail(f"LICENSE.txt lacks {library}'s holder {holder!r} ({package})")
        texts = LICENCE_TEXTS.get(licence_name)
        if texts is None:
            fail(f"{package} is under {licence_name}, which this check does not know")
        elif not all(text in notices for text in texts):
            fail(f"LICENSE.txt lacks {library}'s licence {licence_name}")
    for _, library in LIBRARIES:
        if library not in named:
            fail(f"the modules' link names no file of {library} any more: its notice can go")
    print(f"LICENSE.txt names {', '.join(sorted(named))}")


def main():
    check, site = sys.argv[1:3]
    if check == "notices":
        check_notices(site, *sys.argv[3:5])
    else:
        sys.exit(f"unknown check {check}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
