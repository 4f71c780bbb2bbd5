#include "app/MavoraApplication.h"

#include <exception>

#include "shared/Libr.h"

namespace mavora {

MavoraApplication::MavoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MavoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        ShowFailure(failure.what());
    }
    return false;
}

void MavoraApplication::ShowFailure(const char* text)
{
    ShowGeneralFailure(QString::fromUtf8(text));
}

}  // namespace mavora
