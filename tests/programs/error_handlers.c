/* Each error handler in turn, and one of the program's own, on the program's mistakes. */
#include <ri.h>
#include <stdio.h>

/* Installs one error handler after another and makes a mistake under the first three, so that each
   treats its own. The counter belongs to countErrors and is printed after the stream ends. */
static int errors = 0;

/* Gets a null message replaced by an empty string before printing. */
static RtVoid countErrors(RtInt code, RtInt severity, char *message) {
    errors++;
    fprintf(stderr, "my handler: code %d severity %d: %s\n", (int)code, (int)severity, message ? message : "");
}

int main(void) {
    RtFloat value = 1;

    RiBegin("errors.rib");
    RiErrorHandler(RiErrorPrint);
    RiWorldBegin();
    RiSurface("plastic", "shinyness", &value, RI_NULL);
    RiErrorHandler(RiErrorIgnore);
    RiSurface("plastic", "glossyness", &value, RI_NULL);
    RiErrorHandler(countErrors);
    /* The one mistake made while countErrors is installed; earlier ones do not reach the counter. */
    RiAttribute("displacementbound", "spherical", &value, RI_NULL);
    RiErrorHandler(RiErrorPrint);
    RiSphere(1, -1, 1, 360, RI_NULL);
    RiWorldEnd();
    RiEnd();
    fprintf(stderr, "errors seen by my handler: %d, last error %d\n", errors, (int)RiLastError);
    return 0;
}
