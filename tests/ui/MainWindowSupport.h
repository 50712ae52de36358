#pragma once
// Finding the main window's controls by object name.
#include "ui/FormMain.h"
#include "ui/ProfilePicker.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QTest>

#include <QAction>
#include <QMenu>
#include <QString>
#include <gtest/gtest.h>

namespace quorvia::test {

template <typename T>
T* Find(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline QAction* FindAction(const QObject* parent, const char* name) { return Find<QAction>(parent, name); }

// The entries of a menu as captions, separators as "-".
inline QStringList Captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// A click on a check box or radio button where its mark is.
inline void ClickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Opens the catalogue list, expands the category and presses the entry.
inline void PickProfile(ui::TProfilePicker* picker, const std::string& category, const std::string& entry)
{
    QTest::mouseClick(picker->DropButton(), Qt::LeftButton);
    ASSERT_TRUE(picker->ListVisible());
    auto press = [&](int row, int x) {
        picker->List()->ScrollToRow(row);
        const QRect r = picker->List()->RowRect(row);
        QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 3 + x, r.center().y()));
    };
    const int cat = picker->Model().FindRow(category);
    ASSERT_GE(cat, 0) << category;
    if (picker->Model().Rows()[cat].Info.Collapsed) press(cat, 5);
    const int row = picker->Model().FindRow(entry);
    ASSERT_GE(row, 0) << entry;
    press(row, 40);
    ASSERT_FALSE(picker->ListVisible());
}

}  // namespace quorvia::test
