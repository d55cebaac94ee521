// An environment variable set for a scope's life, put back as it was (or
// unset again) when the scope ends, a failed assertion's early return too.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <string>

namespace tolva::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

}  // namespace tolva::test
