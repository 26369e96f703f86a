/* Preloaded into the processes of the sanitizer tier (scripts/test.d/sanitize):
 * dlclose leaves every library mapped. The GL driver is unloaded when the
 * display is terminated and the test modules when they are released; without
 * this, LeakSanitizer's check at exit would find the driver's live allocations
 * orphaned and could name neither their library nor the functions of a module
 * that really leaked. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
