#pragma once

// Every symbology of the barcode module.
#include "tolvex_barcode/barcode.h"
#include "tolvex_barcode/barcode_codabar.h"
#include "tolvex_barcode/barcode_code128.h"
#include "tolvex_barcode/barcode_code39.h"
#include "tolvex_barcode/barcode_code93.h"
#include "tolvex_barcode/barcode_ean.h"
#include "tolvex_barcode/barcode_exception.h"
#include "tolvex_barcode/barcode_itf.h"
#include "tolvex_barcode/barcode_pdf417.h"
#include "tolvex_barcode/barcode_upce.h"
#include "tolvex_barcode/modules.h"
