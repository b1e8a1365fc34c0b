#include "updater/update_dialog.h"

int main() { return updater::RunUpdateApp(); }
