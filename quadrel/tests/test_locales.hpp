// Locales made for the tests with localedef, in a temporary folder of their
// own: no test assumes that a locale is installed on the machine. A test
// points LOCPATH at path() and names a made locale in LC_ALL.
#pragma once

#include <string>

struct made_locale {
    bool made = false;
    bool tools_absent = false;  // localedef or its source files are not installed
    std::string message;        // why the locale could not be made
};

class test_locales {
public:
    test_locales();   // makes the temporary folder
    ~test_locales();  // removes it with every locale made in it
    test_locales(const test_locales&) = delete;
    test_locales& operator=(const test_locales&) = delete;

    // Makes the locale `name` (e.g. "fr_FR.UTF-8") from the locale source
    // `source` (e.g. "fr_FR") and the character map `charmap` (e.g. "UTF-8").
    made_locale make(const std::string& name, const std::string& source,
                     const std::string& charmap);

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets an environment variable for the life of the object, then puts back
// what it was.
class scoped_environment {
public:
    scoped_environment(const char* name, const std::string& value);
    ~scoped_environment();
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    std::string name_;
    bool had_value_;
    std::string old_value_;
};
