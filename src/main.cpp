#include "app/form1.h"
#include "app/programfolder.h"
#include "app/qtdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    QtDialogs dialogs;
    Form1 form(dialogs, programFolder());
    dialogs.setOwner(&form);
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
