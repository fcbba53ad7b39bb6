/*
 * Keeps the text and the entries in the control and mirrors them into either an editable QComboBox
 * or a plain widget holding a line edit and a list. Program writes reach the widget through
 * applyProperties; the user's edits and choices come back through textEdited and itemChosen. text_
 * is set before an event is raised, so a handler reads the new value.
 */
#include "platform/ComboBox.h"

#include "platform/Twips.h"
#include "platform/qt/QtConversions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace platform {

ComboBox::~ComboBox() = default;

QWidget* ComboBox::createWidget(QWidget* parent)
{
    QLineEdit* field = nullptr;
    QWidget* result = nullptr;
    if (style_ == Style::Dropdown) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // The list holds what the program adds, nothing the user types.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // An editable QComboBox completes typed text by default, which would put letters into the
        // field that the user did not type.
        combo->setCompleter(nullptr);
        QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { itemChosen(index); });
        field = combo->lineEdit();
        result = combo;
    } else {
        result = new QWidget(parent);
        field = new QLineEdit(result);
        field->setObjectName(QStringLiteral("edit"));
        auto* list = new QListWidget(result);
        list->setObjectName(QStringLiteral("list"));
        QObject::connect(list, &QListWidget::itemClicked, list,
                         [this, list](QListWidgetItem* item) { itemChosen(list->row(item)); });
        result->setFocusProxy(field);
    }
    // Qt emits textEdited for the user's edits only, not for setText, so writes from
    // applyProperties do not come back as edits.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [this](const QString& text) { textEdited(toStdString(text)); });
    return result;
}

QLineEdit* ComboBox::edit() const
{
    if (!widget())
        return nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(widget()))
        return combo->lineEdit();
    return widget()->findChild<QLineEdit*>(QStringLiteral("edit"));
}

void ComboBox::applyProperties()
{
    QWidget* box = widget();
    if (!box)
        return;
    QStringList entries;
    for (const std::string& item : items_)
        entries.append(toQString(item));
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        // Entries are only ever appended, so an equal count means the list is already up to date
        // and can keep its selection.
        if (combo->count() != entries.size()) {
            combo->clear();
            combo->addItems(entries);
        }
    } else if (auto* list = box->findChild<QListWidget*>(QStringLiteral("list"))) {
        if (list->count() != entries.size()) {
            list->clear();
            list->addItems(entries);
        }
    }
    // The text comes after the entries because filling an empty QComboBox selects its first entry
    // and overwrites the field. Equal text is not written again, which leaves the cursor where it
    // is.
    QLineEdit* field = edit();
    if (field && toStdString(field->text()) != text_)
        field->setText(toQString(text_));
}

void ComboBox::applyGeometry()
{
    Control::applyGeometry();
    if (style_ != Style::Simple || !widget())
        return;
    const int width = pixelsFromTwips(this->width());
    const int height = pixelsFromTwips(this->height());
    QLineEdit* field = edit();
    // With a field hint of 24, a height of 100 leaves 76 for the list; at a height of 20 the field
    // takes it all and the list is hidden.
    const int fieldHeight = std::min(height, field->sizeHint().height());
    field->setGeometry(0, 0, width, fieldHeight);
    auto* list = widget()->findChild<QListWidget*>(QStringLiteral("list"));
    list->setGeometry(0, fieldHeight, width, height - fieldHeight);
    list->setVisible(height - fieldHeight > 0);
}

void ComboBox::setText(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    applyProperties();
    raiseChange();
}

void ComboBox::addItem(std::string item)
{
    items_.push_back(std::move(item));
    applyProperties();
}

void ComboBox::textEdited(std::string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    raiseChange();
}

void ComboBox::itemChosen(int index)
{
    // QListWidget::row gives -1 for an item it does not hold.
    if (index < 0 || index >= listCount())
        return;
    // The chosen entry becomes the text without a Change: only Click follows.
    text_ = items_[static_cast<std::size_t>(index)];
    applyProperties();
    raise(onClick);
}

void ComboBox::raiseChange()
{
    raise(onChange);
}

} // namespace platform
