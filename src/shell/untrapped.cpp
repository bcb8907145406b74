/*
 * A Failure or a standard exception escaping the handler becomes an error report through dialogs;
 * exceptions of other types still propagate.
 */
#include "untrapped.h"

#include "errorreport.h"

#include "common/failure.h"

#include <exception>

void untrapped(Dialogs &dialogs, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const Failure &failure) {
        reportUntrappedError(dialogs, failure.description());
    } catch (const std::exception &error) {
        reportUntrappedError(dialogs, QString::fromLocal8Bit(error.what()));
    }
}
