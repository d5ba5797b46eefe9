#include "Wizards/SNodePositionFile.h"

SNodePositionFile::ImportResult SNodePositionFile::importPass(const QString &, S3DVisualizerScenario *,
                                                              const TerrainData &, const Ask &)
{
    return {};
}

void SNodePositionFile::applyDetails(const QString &, const QList<int> &, S3DVisualizerScenario *)
{
}
