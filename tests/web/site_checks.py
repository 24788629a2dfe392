#!/usr/bin/env python3
"""Checks of the site as it is shipped (build/web/site).

    site_checks.py notices SITE LICENSE COMPILER
        LICENSE.txt is the programs' licence, then the notices of each
        library that the compiler links into the modules: each found from
        the link the compiler makes, by the Debian package it comes from,
        named with the holders that the package's copyright file gives for
        the whole of it, under the licence that file names.

    site_checks.py zip SITE ZIP TOOL CHANGELOG
        The zip holds each file of the site, the same bytes, under the
        zip's own name without ".zip", in the order of the names, dated
        with the time of the sources; and the same site copied elsewhere,
        its files made in the other order, at another time, with other
        modes, zips to the same bytes.

    site_checks.py size SITE
        The site is at most 300 KB when each of its files is compressed
        with gzip at its highest level, as a web server sends them.

    site_checks.py policy SITE POLICY README
        Every page of the site carries the content security policy POLICY
        as a meta element, and the README gives hosts the same policy as
        a header.

    site_checks.py vectors SITE OBJDUMP
        Only divsweep's module holds WebAssembly SIMD instructions, which
        its scan is made of: the other three run on an engine that has
        none (a tablet's browser of before 2023).
"""
import email.utils
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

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


def site_files(site):
    return sorted(os.path.relpath(os.path.join(folder, name), site)
                  for folder, _, names in os.walk(site) for name in names)


def check_zip(site, zip_path, tool, changelog):
    folder = os.path.basename(zip_path)[:-len(".zip")]
    files = site_files(site)
    with open(changelog) as file:
        signed = next(line for line in file if line.startswith(" -- "))
    dated = email.utils.parsedate_to_datetime(signed.split(">", 1)[1].strip())
    if "SOURCE_DATE_EPOCH" in os.environ:
        dated = None
    with zipfile.ZipFile(zip_path) as archive:
        entries = archive.infolist()
        names = [entry.filename for entry in entries]
        if names != [f"{folder}/{name}" for name in files]:
            fail(f"the zip holds {names}, the site {files} (under {folder}/, in order)")
        for entry in entries:
            name = entry.filename.split("/", 1)[-1]
            if name in files:
                with open(os.path.join(site, name), "rb") as file:
                    if archive.read(entry) != file.read():
                        fail(f"{entry.filename} is not the site's {name}")
            if dated and entry.date_time != dated.utctimetuple()[:6]:
                fail(f"{entry.filename} is dated {entry.date_time}, the sources {dated}")
            if entry.external_attr >> 16 != 0o100644:
                fail(f"{entry.filename} has the mode {entry.external_attr >> 16:o}")
    with tempfile.TemporaryDirectory(prefix="site-checks-") as work:
        copy = os.path.join(work, "elsewhere", "site")
        for name in reversed(files):
            target = os.path.join(copy, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(site, name), target)
            os.chmod(target, 0o600 if len(name) % 2 else 0o755)
            os.utime(target, (time.time() - len(name) * 86400,) * 2)
        again = os.path.join(work, os.path.basename(zip_path))
        subprocess.run([sys.executable, tool, changelog, again, folder, copy,
                        *(os.path.join(copy, name) for name in reversed(files))], check=True)
        with open(zip_path, "rb") as first, open(again, "rb") as second:
            if first.read() != second.read():
                fail("the same site copied elsewhere, at other times and modes, "
                     "gives another zip")
    print(f"{os.path.basename(zip_path)}: {len(files)} files, {os.path.getsize(zip_path)} bytes")


def check_size(site, most=300_000):
    total = 0
    for name in site_files(site):
        with open(os.path.join(site, name), "rb") as file:
            data = file.read()
        compressed = len(gzip.compress(data, compresslevel=9, mtime=0))
        print(f"{name}: {len(data)} bytes, {compressed} compressed")
        total += compressed
    print(f"the site: {total} bytes compressed (at most {most})")
    if total > most:
        fail(f"the site is {total} bytes compressed, more than {most}")


def check_policy(site, policy_path, readme_path):
    with open(policy_path) as file:
        policy = file.read().strip()
    pages = [name for name in site_files(site) if name.endswith(".html")]
    for name in pages:
        with open(os.path.join(site, name)) as file:
            page = file.read()
        found = re.findall(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', page)
        if found != [policy]:
            fail(f"{name} carries the policies {found}, not {policy!r}")
    with open(readme_path) as file:
        if f"    Content-Security-Policy: {policy}\n" not in file.read():
            fail("the README does not give hosts the site's policy as a header")
    print(f"{len(pages)} pages carry the policy {policy!r}")


SIMD = re.compile(rb"\b(v128|[if](8x16|16x8|32x4|64x2))\.")


def check_vectors(site, objdump):
    for program in ("quadrel", "guesswell", "divsweep", "pairdown"):
        code = subprocess.run([objdump, "-d", os.path.join(site, f"{program}.wasm")],
                              capture_output=True, check=True).stdout
        count = len(SIMD.findall(code))
        print(f"{program}.wasm: {count} SIMD instructions")
        if (count > 0) != (program == "divsweep"):
            fail(f"{program}.wasm has {count} SIMD instructions")


def main():
    check, site = sys.argv[1:3]
    if check == "notices":
        check_notices(site, *sys.argv[3:5])
    elif check == "zip":
        check_zip(site, *sys.argv[3:6])
    elif check == "size":
        check_size(site)
    elif check == "policy":
        check_policy(site, *sys.argv[3:5])
    elif check == "vectors":
        check_vectors(site, sys.argv[3])
    else:
        sys.exit(f"unknown check {check}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
