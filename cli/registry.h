#pragma once

#include "cli/command.h"

#include <QString>

#include <memory>
#include <vector>

namespace salon::cli {

// Every command of the command line, in the order --help lists them.
class Registry {
public:
    Registry();
    const std::vector<std::unique_ptr<Command>>& commands() const { return m_commands; }
    // The command whose option is `name` (without dashes), or nullptr.
    const Command* find(const QString& name) const;

private:
    std::vector<std::unique_ptr<Command>> m_commands;
};

} // namespace salon::cli
