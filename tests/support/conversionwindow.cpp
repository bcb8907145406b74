/*
 * Drives the started form through its own widgets, found by object name. The constructor points
 * the output text at the test's temporary folder and shows the form, and every later step sets a
 * widget or clicks a button as a user would. Messages are read from the started form's dialogs.
 */
#include "conversionwindow.h"

#include "filelist/filelistview.h"
#include "shell/progressbar.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

ConversionWindow::ConversionWindow()
    : list(started.find<FileListView>("ListView1"))
    , bar(started.find<ProgressBar>("ProgressBar1"))
{
    QVERIFY2(folder.isValid(), "temporary folder");
    started.find<QLineEdit>("Text1")->setText(folder.path());
    started.form->show();
}

void ConversionWindow::addRows(const QStringList &names)
{
    for (const QString &name : names) {
        // Begins as an AIFF file does: the stand-in converters read nothing more of it.
        QFile row(path(name));
        row.open(QIODevice::WriteOnly);
        // A FORM header whose declared size, 4, covers just the "AIFF" form type: a file with no
        // chunks.
        row.write(QByteArray("FORM\0\0\0\4AIFF", 12));
        list->addListRow(path(name));
    }
}

void ConversionWindow::pickFormat(int index)
{
    started.find<QComboBox>("Combo1")->setCurrentIndex(index);
}

void ConversionWindow::saveTo(const QString &outputFolder)
{
    // The folder is made before its path is typed in.
    QDir().mkpath(outputFolder);
    started.find<QLineEdit>("Text1")->setText(outputFolder);
}

void ConversionWindow::saveBesideSource()
{
    QTest::mouseClick(started.find<QRadioButton>("Option2"), Qt::LeftButton);
}

void ConversionWindow::start()
{
    QTest::mouseClick(started.find<QPushButton>("PushButton2"), Qt::LeftButton);
}

QStringList ConversionWindow::messages() const
{
    QStringList texts;
    for (const auto &shown : started.dialogs.messages) {
        texts << shown.text;
    }
    return texts;
}

QString ConversionWindow::run()
{
    // Cleared first, so only this run's messages count; none or several give a placeholder text
    // instead.
    started.dialogs.messages.clear();
    start();
    return started.dialogs.messages.size() == 1 ? started.dialogs.messages.first().text
                                                : QStringLiteral("<no single message>");
}
