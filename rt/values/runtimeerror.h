#pragma once

#include <QString>
#include <stdexcept>

namespace rt {

// The one failure signal of the program's run time. Whatever raises it ends the handler it
// arises in; unless that handler traps it, the dispatcher shows the error box and the program
// ends (see Form::dispatch and ErrorReporter).
class RuntimeError : public std::runtime_error {
public:
    enum class Kind {
        Overflow,     // 16-bit arithmetic or conversion out of -32768..32767
        TypeMismatch, // a text that is not a number where one is needed
        Internal,     // anything else that escaped a handler
    };

    explicit RuntimeError(Kind kind, const QString& detail = {});

    Kind kind() const noexcept { return m_kind; }
    // The error's name and explanation in Japanese, as the error box shows it.
    QString description() const;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace rt
