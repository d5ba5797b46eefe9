/*
 * Hands out one shared handler, created on the first call.
 */
#include "Visualizer/SViewTBEventHandler.h"

SViewTBEventHandler *SViewTBEventHandler::instance()
{
    static SViewTBEventHandler *const handler = new SViewTBEventHandler;
    return handler;
}
