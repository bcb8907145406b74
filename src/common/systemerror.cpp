/*
 * Turns an errno number into the C library's message, decoded from the local 8-bit encoding.
 */
#include "systemerror.h"

#include <cstring>

QString systemErrorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}
