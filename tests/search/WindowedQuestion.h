#pragma once
// A scripted question behind a real window: the owner loses the activation
// to it and gets it back, as with the real message box, so a window's
// activation handler sees what a user's question makes it see.
#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include "shared/ScriptedPrompts.h"

namespace mavora::testing {

class WindowedQuestion : public ScriptedPrompts {
public:
    Answer Question(QWidget* owner, const QString& caption, const QString& text, Icon icon) override {
        QDialog box(owner);
        box.show();
        QApplication::setActiveWindow(&box);
        EXPECT_FALSE(owner->isActiveWindow());
        box.hide();
        QApplication::setActiveWindow(owner->window());
        return ScriptedPrompts::Question(owner, caption, text, icon);
    }
};

}  // namespace mavora::testing
