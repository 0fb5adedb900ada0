/* SPDX-License-Identifier: MIT */
/* What the stand-in driver and the programs that steer it share: the service's name, its
   control device and that device's requests. Plain C, as the driver is written in C. */
#pragma once

#include <stdint.h>

/* The service, and the registry value under its key that names the file every accepted
   frame is appended to (an NT path, \??\C:\...). Without it no frames are written. */
#define GTUSB_SERVICE_NAME L"GtUsb0"
#define GTUSB_RECORD_VALUE L"RecordFile"

/* The device the front end opens, and the stand-in's own control device beside it. */
#define GTUSB_DEVICE_NAME L"\\Device\\GtUsb0"
#define GTUSB_DEVICE_LINK L"\\DosDevices\\GtUsb0"
#define GTUSB_CONTROL_NAME L"\\Device\\GtUsb0Control"
#define GTUSB_CONTROL_LINK L"\\DosDevices\\GtUsb0Control"
#define GTUSB_CONTROL_PATH "\\\\.\\GtUsb0Control"

/* How the device answers, set through the control device. */
enum GtUsbMode {
    /* As the makers' driver: the two requests succeed, everything else fails. */
    GTUSB_MODE_NORMAL = 0,
    /* Opens are granted, requests are held unanswered until the mode changes; then they are
       answered as in the new mode. */
    GTUSB_MODE_STALL = 1,
    /* Opens fail with ERROR_BUSY, requests on a handle still open with ERROR_NOT_READY. */
    GTUSB_MODE_REFUSE = 2,
};

/* The control device's requests: device type 0x8000 (the first of those left to vendors, so
   that no code of the device's own can be one), METHOD_BUFFERED, FILE_ANY_ACCESS. */
#define GTUSB_CONTROL_CODE(function) ((0x8000u << 16) | ((function) << 2))
/* Input: a uint32_t mode. */
#define GTUSB_CONTROL_SET_MODE GTUSB_CONTROL_CODE(0x901u)
/* Output: a GtUsbCounts. */
#define GTUSB_CONTROL_COUNTS GTUSB_CONTROL_CODE(0x902u)

/* Since the driver was started. */
struct GtUsbCounts {
    uint32_t frames;          /* frame requests answered with success */
    uint32_t endOfFrames;     /* end-of-frame requests answered with success */
    uint32_t refusedRequests; /* requests answered with failure */
    uint32_t opens;           /* opens granted */
    uint32_t refusedOpens;    /* opens refused: one was open already, or the mode refuses */
    uint32_t openNow;         /* 1 while the device is open */
    uint32_t held;            /* requests held by a stall, not yet answered */
    uint32_t mode;            /* the GtUsbMode */
    uint32_t cancelled;       /* held requests the caller cancelled before they were answered */
};
