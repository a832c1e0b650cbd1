#include "ui/commands/command_registry.h"

#include <QAction>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include "talmuna/resource_table.h"

namespace korvex::ui {

void CommandTable::OnRange(uint32_t first, uint32_t last, CommandHandler handler) {
    handlers_.push_back({{first, last}, std::move(handler)});
}

void CommandTable::OnUpdateRange(uint32_t first, uint32_t last, UpdateRule rule) {
    rules_.push_back({{first, last}, std::move(rule)});
}

const CommandHandler* CommandTable::Handler(uint32_t id) const {
    for (const auto& [range, handler] : handlers_)
        if (id >= range.first && id <= range.last) return &handler;
    return nullptr;
}

const UpdateRule* CommandTable::Rule(uint32_t id) const {
    for (const auto& [range, rule] : rules_)
        if (id >= range.first && id <= range.last) return &rule;
    return nullptr;
}

CommandRegistry::CommandRegistry() = default;
CommandRegistry::~CommandRegistry() = default;

QAction* CommandRegistry::Action(uint32_t id) {
    auto it = actions_.find(id);
    if (it != actions_.end()) return it->second;
    auto* action = new QAction(&owner_);
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(uint(id));
    QObject::connect(action, &QAction::triggered, action, [this, id] { Execute(id); });
    actions_.emplace(id, action);
    return action;
}

std::vector<const CommandTable*> CommandRegistry::Route() const {
    std::vector<const CommandTable*> route;
    if (window_) route.push_back(window_);
    route.push_back(&frame_);
    route.push_back(&app_);
    return route;
}

bool CommandRegistry::Execute(uint32_t id) {
    if (!taking_) return false;
    bool handled = false;
    for (const CommandTable* table : Route()) {
        if (const CommandHandler* handler = table->Handler(id)) {
            // A copy: the handler may replace its own table's entries.
            CommandHandler run = *handler;
            run(id);
            handled = true;
            break;
        }
    }
    UpdateAll();
    return handled;
}

CommandUI CommandRegistry::Evaluate(uint32_t id) const {
    CommandUI ui(id);
    if (!taking_) {
        ui.Enable(false);
        return ui;
    }
    for (const CommandTable* table : Route()) {
        if (const UpdateRule* rule = table->Rule(id)) {
            (*rule)(ui);
            return ui;
        }
    }
    bool handled = false;
    for (const CommandTable* table : Route()) handled = handled || table->Handler(id);
    ui.Enable(handled);
    return ui;
}

void CommandRegistry::Update(uint32_t id) {
    QAction* action = Action(id);
    CommandUI ui = Evaluate(id);
    action->setEnabled(ui.Enabled());
    if (ui.Check() >= 0) {
        action->setCheckable(true);
        action->setChecked(ui.Check() == 1);
    }
    if (ui.HasText()) action->setText(ui.Text());
}

void CommandRegistry::TakeCommands(bool take) {
    taking_ = take;
    UpdateAll();
}

void CommandRegistry::UpdateAll() {
    for (const auto& entry : actions_) Update(entry.first);
}

void CommandRegistry::StartIdleUpdates(QObject* owner, int interval_ms) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, timer, [this] { UpdateAll(); });
    timer->start(interval_ms);
}

QString accelerator_key_text(const Accelerator& accel) {
    QString key;
    if (accel.key >= 0x70 && accel.key <= 0x7B)
        key = QStringLiteral("F%1").arg(accel.key - 0x70 + 1);
    else if ((accel.key >= 'A' && accel.key <= 'Z') || (accel.key >= '0' && accel.key <= '9'))
        key = QChar(accel.key);
    else if (accel.key == 0x2E)
        key = QStringLiteral("Del");
    else
        return {};
    QString text;
    if (accel.flags & talmuna::kAccControl) text += QStringLiteral("Ctrl+");
    if (accel.flags & talmuna::kAccAlt) text += QStringLiteral("Alt+");
    if (accel.flags & talmuna::kAccShift) text += QStringLiteral("Shift+");
    return text + key;
}

void CommandRegistry::ApplyAccelerators(const std::vector<Accelerator>& table, QWidget* window) {
    std::map<uint32_t, QList<QKeySequence>> keys;
    for (const Accelerator& a : table) {
        QString text = accelerator_key_text(a);
        if (!text.isEmpty()) keys[a.command].append(QKeySequence(text, QKeySequence::PortableText));
    }
    for (const auto& [id, sequences] : keys) {
        QAction* action = Action(id);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        if (window) window->addAction(action);
    }
}

}  // namespace korvex::ui
