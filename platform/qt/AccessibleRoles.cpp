#include "platform/qt/AccessibleRoles.h"

#include "platform/Window.h"
#include "platform/qt/PanelWidget.h"
#include "platform/qt/WindowWidget.h"

#include <QAccessibleWidget>

namespace platform {

namespace {

// A window whose role follows its window's properties, whenever a screen reader asks.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(WindowWidget* widget) : QAccessibleWidget(widget), window_(widget) {}

    QAccessible::Role role() const override
    {
        return window_->isDialog() ? QAccessible::Dialog : QAccessibleWidget::role();
    }

private:
    WindowWidget* window_;
};

QAccessibleInterface* accessibleRole(const QString& className, QObject* object)
{
    // Neither class has a meta-object of its own: they come by their base class's name.
    if (className == QLatin1String("QWidget")) {
        if (auto* window = dynamic_cast<WindowWidget*>(object))
            return new WindowAccessible(window);
    } else if (className == QLatin1String("QFrame")) {
        if (auto* panel = dynamic_cast<PanelWidget*>(object))
            return new QAccessibleWidget(panel, QAccessible::Grouping);
    }
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRole);
        return true;
    }();
    (void)installed;
}

} // namespace platform
