#pragma once

#include "tree/server_registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace test {

// A server dialog for headless tests: records what it was shown and gives
// the queued answers in order (nullopt for Cancel). A dialog shown with no
// answer queued, or answers left over, fail the test.
class ScriptedServerDialog : public tree::ServerDialog
{
public:
    struct Shown
    {
        tree::ServerFields initial;
        bool properties = false;
    };

    ~ScriptedServerDialog() override
    {
        if (!answers_.empty())
            ADD_FAILURE() << answers_.size() << " server dialog answer(s) unused";
    }

    ScriptedServerDialog& answer(std::optional<tree::ServerFields> fields)
    {
        answers_.push_back(std::move(fields));
        return *this;
    }

    std::optional<tree::ServerFields> edit(const tree::ServerFields& initial, bool properties) override
    {
        shown_.push_back({initial, properties});
        if (answers_.empty()) {
            ADD_FAILURE() << "server dialog shown with no answer queued";
            return std::nullopt;
        }
        std::optional<tree::ServerFields> next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }

    const std::vector<Shown>& shown() const { return shown_; }

private:
    std::deque<std::optional<tree::ServerFields>> answers_;
    std::vector<Shown> shown_;
};

} // namespace test
