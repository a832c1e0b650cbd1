#pragma once
// Commands as the whole program sees them: one QAction per command id,
// shared by menus and bars; handlers and update rules in tables per target;
// a command goes to the active signal window, then the frame, then the
// application, and the first table that knows it takes it.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ui/resources/resource_source.h"

class QAction;
class QWidget;

namespace korvex::ui {

// What an update rule may set on its command's items.
class CommandUI {
public:
    explicit CommandUI(uint32_t id) : id_(id) {}
    uint32_t Id() const { return id_; }
    void Enable(bool on = true) { enabled_ = on; }
    void SetCheck(int check) { check_ = check; }  // 0 off, 1 on
    void SetText(const QString& text) { text_ = text; has_text_ = true; }

    bool Enabled() const { return enabled_; }
    int Check() const { return check_; }  // -1: the rule set none
    bool HasText() const { return has_text_; }
    const QString& Text() const { return text_; }

private:
    uint32_t id_;
    bool enabled_ = true;
    int check_ = -1;
    bool has_text_ = false;
    QString text_;
};

using CommandHandler = std::function<void(uint32_t id)>;
using UpdateRule = std::function<void(CommandUI& ui)>;

// The handlers and update rules of one target (window, frame, application).
class CommandTable {
public:
    void On(uint32_t id, CommandHandler handler) { OnRange(id, id, std::move(handler)); }
    void OnRange(uint32_t first, uint32_t last, CommandHandler handler);
    void OnUpdate(uint32_t id, UpdateRule rule) { OnUpdateRange(id, id, std::move(rule)); }
    void OnUpdateRange(uint32_t first, uint32_t last, UpdateRule rule);

    const CommandHandler* Handler(uint32_t id) const;
    const UpdateRule* Rule(uint32_t id) const;

private:
    struct Range {
        uint32_t first, last;
    };
    std::vector<std::pair<Range, CommandHandler>> handlers_;
    std::vector<std::pair<Range, UpdateRule>> rules_;
};

class CommandRegistry {
public:
    CommandRegistry();
    ~CommandRegistry();
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    // The one action of the command, made on first use; its object name is
    // "cmd<id>"; triggering it executes the command.
    QAction* Action(uint32_t id);
    bool HasAction(uint32_t id) const { return actions_.count(id) != 0; }

    CommandTable& App() { return app_; }
    CommandTable& Frame() { return frame_; }
    // The active signal window's table; null when none is active.
    void SetActiveWindow(CommandTable* window) { window_ = window; }
    CommandTable* ActiveWindow() const { return window_; }

    // Routes the command; false when no target handles it or none is taken.
    // Afterwards every action is updated, as after each command.
    bool Execute(uint32_t id);
    // Runs the command's update rule (the first target with one) on its
    // action. Without a rule an item is enabled when some target handles it.
    // While no command is taken, every one is disabled.
    CommandUI Evaluate(uint32_t id) const;
    // Whether commands are taken at all: not while the program starts.
    // Switching updates every action.
    void TakeCommands(bool take);
    void Update(uint32_t id);
    void UpdateAll();
    // Updates every action on an idle timer of `owner` (the bars' rule runs).
    void StartIdleUpdates(QObject* owner, int interval_ms = 250);

    // Gives the actions the table's key sequences and adds them to `window`
    // so the keys work while it is active.
    void ApplyAccelerators(const std::vector<Accelerator>& table, QWidget* window);

private:
    std::vector<const CommandTable*> Route() const;

    CommandTable app_, frame_;
    CommandTable* window_ = nullptr;
    bool taking_ = true;
    QObject owner_;  // parent of the actions
    std::map<uint32_t, QAction*> actions_;
};

// The key sequence of an accelerator entry; empty for keys Qt cannot name.
QString accelerator_key_text(const Accelerator& accel);

}  // namespace korvex::ui
