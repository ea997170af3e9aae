/* A module that exists only to carry a version block. */
__attribute__((visibility("default"))) int nb_version_fixture(void) { return 1; }
