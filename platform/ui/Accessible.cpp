/*
 * Gives screen readers custom QAccessible interfaces for three design control classes. A factory,
 * installed once, matches an object's class name and wraps panels as static text, status bars with
 * the shown message as value, and combo boxes named by their caption. Any other class gets nullptr
 * and keeps Qt's own interface.
 */
#include "Accessible.h"

#include "ComboBox.h"
#include "Panel.h"
#include "StatusBar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {
class TPanelAccessible : public QAccessibleWidget
{
public:
    explicit TPanelAccessible(TPanel *panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *panel = static_cast<const TPanel *>(widget());
        // With an accessible name, the panel speaks that name and its text becomes value and
        // description; without one, its text is the name and the value is empty.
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

// Qt's own combo box interface names the field by its text on Linux and leaves the caption
// to label relations, which a group box does not give; this one names it by its caption
// and otherwise answers as Qt's does: the list and the editor as children, the list
// opened and closed by actions.
class TComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit TComboBoxAccessible(TComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // Read once per call; without an accessible name the field is named by its current text.
        const QString current = Combo()->currentText();
        switch (kind) {
        case QAccessible::Name:
            return Combo()->accessibleName().isEmpty() ? current : Combo()->accessibleName();
        case QAccessible::Value:
            return current;
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // The list view is always child 0; the line edit, present only when the combo is editable, is
    // child 1.
    int childCount() const override { return Combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        QObject *object = nullptr;
        if (index == 0)
            object = Combo()->view();
        else if (index == 1)
            object = Combo()->lineEdit();
        // An index out of range, or 1 without an editor, yields nullptr.
        return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // -1 for null or for any object that is neither the list nor the editor.
        if (!child)
            return -1;
        if (child->object() == Combo()->view())
            return 0;
        if (Combo()->lineEdit() && child->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        // Both action names toggle the popup: an open list closes and a closed one opens; any
        // other name is ignored.
        if (action != showMenuAction() && action != pressAction())
            return;
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
    }

private:
    TComboBox *Combo() const { return static_cast<TComboBox *>(widget()); }
};

// Matching the exact class name means a subclass of these controls reports its own name and keeps
// Qt's interface.
QAccessibleInterface *DesignControlInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TPanel"))
        return new TPanelAccessible(static_cast<TPanel *>(object));
    if (className == QLatin1String("TComboBox"))
        return new TComboBoxAccessible(static_cast<TComboBox *>(object));
    if (className == QLatin1String("TStatusBar"))
        return new TStatusBarAccessible(static_cast<TStatusBar *>(object));
    return nullptr;
}
} // namespace

void InstallAccessibleInterfaces()
{
    // The static initializer installs the factory at most once, so repeated calls never register
    // it twice.
    static const bool installed = [] {
        QAccessible::installFactory(&DesignControlInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
