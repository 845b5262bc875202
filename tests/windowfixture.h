#pragma once
// The real main window of a program folder, with its controls found by name, for the GUI tests.
#include "app/frmmain.h"
#include "fakedialogs.h"

#include <QComboBox>
#include <QPushButton>
#include <memory>

struct WindowFixture {
    Installation installation;
    FakeDialogs dialogs;
    std::unique_ptr<TfrmMain> frm;

    explicit WindowFixture(const QString &folder) { frm = std::make_unique<TfrmMain>(installation, dialogs, folder); }

    template <class T>
    T *find(const char *name) const
    {
        T *widget = frm->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    void click(const char *name) { find<QPushButton>(name)->click(); }

    // Saves the first МО of the list as the installation's: the window then opens on the student list.
    void chooseFirstMO()
    {
        find<QComboBox>("cbbMO")->setCurrentIndex(0);
        click("btnSave");
    }
};
