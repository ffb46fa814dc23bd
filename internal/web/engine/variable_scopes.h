#pragma once
// Template variables as the parser sees them: each control-structure body
// opens a scope, a name resolves to its innermost declaration, and every
// declaration gets a slot of its own, so the executor keeps variables in a
// flat array. Slot 0 is $, the root data.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlix::tmpl {

class VariableScopes {
public:
    VariableScopes() { scopes_.emplace_back(); }

    void Open() { scopes_.emplace_back(); }
    void Close() { scopes_.pop_back(); }

    int Declare(std::string name) {
        int slot = slotCount_++;
        scopes_.back().emplace_back(std::move(name), slot);
        return slot;
    }

    // "" is $ itself.
    std::optional<int> Lookup(std::string_view name) const {
        if (name.empty()) return 0;
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            for (auto var = scope->rbegin(); var != scope->rend(); ++var)
                if (var->first == name) return var->second;
        return std::nullopt;
    }

    int SlotCount() const { return slotCount_; }

private:
    std::vector<std::vector<std::pair<std::string, int>>> scopes_;
    int slotCount_ = 1;
};

}  // namespace orlix::tmpl
