#include "Accessible.h"

#include "Panel.h"
#include "StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {
class TPanelAccessible : public QAccessibleWidget
{
public:
    explicit TPanelAccessible(TPanel *panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *panel = static_cast<const TPanel *>(widget());
        const bool named = !panel->accessibleName().isEmpty();
        switch (kind) {
        case QAccessible::Name:
            return named ? panel->accessibleName() : panel->text();
        case QAccessible::Description:
            if (!panel->accessibleDescription().isEmpty())
                return panel->accessibleDescription();
            return named ? panel->text() : QString();
        case QAccessible::Value:
            return named ? panel->text() : QString();
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

class TStatusBarAccessible : public QAccessibleWidget
{
public:
    explicit TStatusBarAccessible(TStatusBar *bar) : QAccessibleWidget(bar, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const TStatusBar *>(widget())->SimpleText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *DesignControlInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TPanel"))
        return new TPanelAccessible(static_cast<TPanel *>(object));
    if (className == QLatin1String("TStatusBar"))
        return new TStatusBarAccessible(static_cast<TStatusBar *>(object));
    return nullptr;
}
} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(&DesignControlInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
