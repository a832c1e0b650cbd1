#pragma once
// The language library: the outside library that shows the main program's
// messages in the user's language. Everything shows its messages through
// display_message(); this module binds it to the current library.
#include <cstdint>
#include <string>

// Shows message `code` with the inserted values a and b (a number or a
// pointer to a text, as the code's message expects) and returns the button
// pressed: 1 OK, 2 Cancel, 6 Yes, 7 No. Without a bound library a built-in
// text with the code and both values is shown. Callable from any thread.
int display_message(unsigned code, intptr_t a, intptr_t b);

namespace korvex::core {

using DisplayMessageFn = int (*)(unsigned code, intptr_t a, intptr_t b);

// Library file name of language value 0 (German), 1 (English), 3 (French);
// null for any other value.
const char* language_library_name(int language);

enum LanguageBindResult {
    kLanguageBound = 1,        // library loaded, display_message bound to it
    kLanguageNotLoaded = 0,    // library missing or unloadable: previous binding kept
    kLanguageNoLibrary = -1,   // not 0, 1 or 3: no library; previous binding kept
};

// Loads the library of `language` from `folder` (with a trailing '/'; empty
// means the program folder) and binds its display_message. A library that
// loads but lacks the export ends the process through the fatal exit with
// "Error in " + the file name. Libraries stay loaded for the life of the
// process, so a message shown on another thread never runs in unloaded code.
LanguageBindResult bind_language_library(int language, const std::string& folder = {});

// The currently bound message function, null when none is bound.
DisplayMessageFn bound_display_message();
// The library it was bound from, null when none is bound; its resources
// become the program's resource source.
void* bound_language_handle();

// Drops the binding so the built-in fallback shows messages again (tests).
void unbind_language_library();

// The string of the program's own error boxes' caption, and that caption as
// the bound library gives it ("Fehler" without one).
inline constexpr uint32_t kErrorCaptionString = 10;
std::string error_caption();

// The marks a person of language value `language` reads numbers with:
// 1.094,5 in German, 1,094.5 in English, 1 094,5 in French (a no-break
// space), German for any other value. Texts for people only; files keep
// the form their format fixes.
struct NumberMarks {
    char decimal;
    const char* group;  // UTF-8
};
NumberMarks number_marks(int language);

// Who reads a number: a person, in the user's language, or a file or a
// printed page, in the marks the program always wrote there.
enum class NumberFor { person, file };

// `text` with each point, as printf and the drivers write a fraction, made
// `decimal`.
std::string with_decimal_mark(std::string text, char decimal);

// A driver's text of a value of display format `value_format` (the low byte
// counts) as a person of `language` reads it: the decimal formats (unsigned,
// signed, REAL) with the language's decimal mark, without grouping, so that
// a value field takes it back as typed; the other formats keep their
// notation (hex, times of day, dates, characters).
std::string value_text_for_person(uint16_t value_format, std::string text, int language);

// The built-in fallback: code and values, buttons and icon by the code.
int builtin_display_message(unsigned code, intptr_t a, intptr_t b);

// Message-box button set and icon for a code, as platform::message_box takes
// them: the low nibble of the top byte selects the buttons (0 OK, 1 OK and
// Cancel, 2 Yes and No, 4 Yes, No and Cancel); bit 29 marks an error.
int message_buttons(unsigned code);
int message_icon(unsigned code);

// Fatal internal errors. The default appends the message and
// "Das Programm wird beendet!" to the error file, shows it with the error
// caption and exits with code 1. The runtime's exit replaces it once bound.
using FatalExitFn = void (*)(const char* message);
void set_fatal_exit(FatalExitFn fn);  // null restores the default
[[noreturn]] void fatal_exit(const char* message);
[[noreturn]] void default_fatal_exit(const char* message);

}  // namespace korvex::core
