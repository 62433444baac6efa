#include "app/app_run.h"

int main(int argc, char** argv) { quillory::app_run(argc, argv); }
