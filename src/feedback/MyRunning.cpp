#include "MyRunning.h"

void MyRunning::run() {
    emit finished();
}
