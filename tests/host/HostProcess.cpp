/*
 * Puts --server before the given options; a descriptorLimit of 0 or less sets none.
 */
#include "tests/host/HostProcess.h"

THostProcess::THostProcess(const QStringList& options, int descriptorLimit)
    : TProgram(QStringList{"--server"} + options,
               descriptorLimit > 0 ? krachberg::test::descriptorLimit(descriptorLimit) : nullptr)
{
}
