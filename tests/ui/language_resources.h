#pragma once
// The resource tests of the GUI folders: each runs over the built-in set
// and every language library.
#include <gtest/gtest.h>

#include <string>

#include "platform/dynlib.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui::test {

using MessageTextFn = const char* (*)(unsigned);

// Makes `library` (a file of the program folder; null for the built-in set)
// the resource source and gives its message_text export (null for the
// built-in set, which has no messages of its own).
inline ::testing::AssertionResult use_language_resources(const char* library, MessageTextFn* message_text) {
    *message_text = nullptr;
    if (!library) {
        korvex::ui::ResourceSource::instance().UseBuiltIn();
        return ::testing::AssertionSuccess();
    }
    std::string error;
    void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + library).c_str(), &error);
    if (!handle) return ::testing::AssertionFailure() << error;
    if (!korvex::ui::ResourceSource::instance().UseLibrary(handle))
        return ::testing::AssertionFailure() << library << " has no resources";
    *message_text = reinterpret_cast<MessageTextFn>(platform::dynlib_symbol(handle, "message_text", nullptr));
    if (!*message_text) return ::testing::AssertionFailure() << library << " lacks message_text";
    return ::testing::AssertionSuccess();
}

// Every string id and dialog text ({dialog, control}) of the lists exists
// in the resource source in use.
template <class Strings, class DialogTexts>
void expect_resources_exist(const Strings& strings, const DialogTexts& dialog_texts) {
    auto& source = korvex::ui::ResourceSource::instance();
    for (uint32_t id : strings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : dialog_texts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
}

}  // namespace korvex::ui::test
