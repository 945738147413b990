/*
 * Keeps libtiff's messages through handlers set once for the process, each message going to the
 * error or warning string of the thread it arose on. Creating a TTiffMessages starts the listening
 * and clears both strings, and destroying it stops the listening. This state belongs to the thread
 * and not to the object, so one thread should hold only one at a time.
 */
#include "tiff_messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <tiffio.h>

namespace {

thread_local bool Listening = false;
thread_local std::string LastError;
thread_local std::string LastWarning;

// Qt's reader opens every TIFF under the same made-up name, which some messages begin with and
// which would tell a user nothing.
constexpr std::string_view kNameQtGives = "foo: ";

void Keep(std::string &kept, const char *format, va_list arguments)
{
    if (!Listening)
        return;
    // A longer message is cut to 511 characters. One that is empty or cannot be formatted leaves
    // the message kept before it.
    char text[512];
    if (std::vsnprintf(text, sizeof text, format, arguments) <= 0)
        return;
    std::string_view message(text);
    if (message.substr(0, kNameQtGives.size()) == kNameQtGives)
        message.remove_prefix(kNameQtGives.size());
    kept = message;
}

void KeepError(const char * /*module*/, const char *format, va_list arguments)
{
    Keep(LastError, format, arguments);
}

void KeepWarning(const char * /*module*/, const char *format, va_list arguments)
{
    Keep(LastWarning, format, arguments);
}

} // namespace

void TakeTiffMessages()
{
    static std::once_flag taken;
    std::call_once(taken, [] {
        TIFFSetErrorHandler(KeepError);
        TIFFSetWarningHandler(KeepWarning);
    });
}

TTiffMessages::TTiffMessages()
{
    TakeTiffMessages();
    Listening = true;
    LastError.clear();
    LastWarning.clear();
}

TTiffMessages::~TTiffMessages()
{
    Listening = false;
}

QString TTiffMessages::Reason() const
{
    return QString::fromStdString(LastError.empty() ? LastWarning : LastError);
}
