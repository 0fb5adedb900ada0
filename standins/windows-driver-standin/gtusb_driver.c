/* SPDX-License-Identifier: MIT */
/* A kernel-mode stand-in for the makers' driver of the display device, for tests under Wine:
   \Device\GtUsb0 answers the frame and end-of-frame requests, one open at a time, and appends
   every accepted frame to a record file; \Device\GtUsb0Control lets a test stall or refuse. */
#include <ntddk.h>

#include "standin_control.h"

/* A device request goes from dispatchControl to holdOrAnswer, which either parks it in held while
   the mode is stall or passes it to answer, where it is checked, recorded and counted. A new mode
   arrives through the control device, and releaseHeld then answers the parked requests one by one.
   The spin lock guards the counts, held and owner; it is let go before a request is completed or
   the record file is touched. DriverEntry builds both devices and unload takes them down again. */
#define FRAME_REQUEST 0x00220040u
#define END_OF_FRAME_REQUEST 0x00220080u
#define FRAME_SIZE 260u
/* A synchronous caller holds one request at a time; a few threads at most. */
#define MAX_HELD 16

static PDEVICE_OBJECT device;
static PDEVICE_OBJECT control;
static KSPIN_LOCK lock;
/* Under the lock. */
static struct GtUsbCounts counts;
/* NULL marks a free slot. A request in here has already been reported as pending, so whoever takes
   it out must complete it, exactly once. */
static PIRP held[MAX_HELD];
/* Opened in DriverEntry, written only from the dispatch routines. */
static HANDLE record;
/* The open that was granted, under the lock. Wine 8 hands out a handle even for an open the
   driver refused, so every request on another file object is refused too. */
static PFILE_OBJECT owner;

/* Raises the processor to DISPATCH_LEVEL and hands back the earlier level for unlockState. In
   between there must be no file or registry call, which need PASSIVE_LEVEL, and no second
   lockState, as a spin lock cannot be taken twice by its holder. */
static void lockState(KIRQL *irql) {
    KeAcquireSpinLock(&lock, irql);
}

static void unlockState(KIRQL irql) {
    KeReleaseSpinLock(&lock, irql);
}

/* Ends a request that returns no data. After IoCompleteRequest the request no longer belongs to
   the driver, so the status handed on comes from the parameter and is not read back from irp. */
static NTSTATUS complete(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

/* The record file named by the service's registry key, opened for appending; none when the
   key names none. */
static void openRecord(PUNICODE_STRING registryPath) {
    OBJECT_ATTRIBUTES attributes;
    HANDLE key;
    InitializeObjectAttributes(&attributes, registryPath, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                               NULL, NULL);
    if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) {
        return;
    }
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, GTUSB_RECORD_VALUE);
    /* Room for a path of 1024 characters. */
    static UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 2048 + 2];
    PKEY_VALUE_PARTIAL_INFORMATION value = (PKEY_VALUE_PARTIAL_INFORMATION)buffer;
    ULONG length = 0;
    NTSTATUS status =
        ZwQueryValueKey(key, &name, KeyValuePartialInformation, value, sizeof buffer - 2, &length);
    ZwClose(key);
    if (!NT_SUCCESS(status) || value->Type != REG_SZ || value->DataLength < 2) {
        return;
    }
    /* A counted string, whose Length is in bytes and leaves out the terminator: a path of 10
       characters stored with its zero has DataLength 22 and gives Length 20. Further zeros at the
       end are trimmed too, the last character being at index Length / 2 - 1. */
    UNICODE_STRING path;
    path.Buffer = (PWCH)value->Data;
    path.Length = (USHORT)(value->DataLength - 2);
    while (path.Length > 0 && path.Buffer[path.Length / 2 - 1] == 0) {
        path.Length -= 2;
    }
    path.MaximumLength = path.Length;
    IO_STATUS_BLOCK io;
    /* A kernel handle, because frames are written in the context of whichever process sends them,
       and a handle from another process's table would mean nothing there. */
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL,
                               NULL);
    /* Appending: a driver stopped and started again goes on where it left off. */
    if (!NT_SUCCESS(ZwCreateFile(&record, FILE_APPEND_DATA | SYNCHRONIZE, &attributes, &io, NULL,
                                 FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, FILE_OPEN_IF,
                                 FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, NULL,
                                 0))) {
        record = NULL;
    }
}

static void writeRecord(const void *frame) {
    if (record == NULL) {
        return;
    }
    /* The handle was opened for synchronous I/O, so the call returns only when the write is over;
       io on the stack and the frame in the request's buffer need not outlive it. */
    IO_STATUS_BLOCK io;
    ZwWriteFile(record, NULL, NULL, NULL, &io, (PVOID)frame, FRAME_SIZE, NULL, NULL);
}

/* The device's own answer to a request, in the mode given; counts it. */
static NTSTATUS answer(PIRP irp, ULONG mode) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    const ULONG in = stack->Parameters.DeviceIoControl.InputBufferLength;
    const ULONG out = stack->Parameters.DeviceIoControl.OutputBufferLength;
    NTSTATUS status;
    KIRQL irql;
    lockState(&irql);
    const BOOLEAN granted = stack->FileObject == owner;
    unlockState(irql);
    /* The order decides which error a caller sees. A handle that is not the owner's is busy in
       every mode, and refusal comes before a look at the code. A frame request with 259 bytes is
       an invalid parameter, while an unknown code is an invalid request whatever its lengths. */
    if (!granted) {
        status = STATUS_DEVICE_BUSY;
    } else if (mode == GTUSB_MODE_REFUSE) {
        status = STATUS_DEVICE_NOT_READY;
    } else if (code != FRAME_REQUEST && code != END_OF_FRAME_REQUEST) {
        status = STATUS_INVALID_DEVICE_REQUEST;
    } else if (in != (code == FRAME_REQUEST ? FRAME_SIZE : 0u) || out != 0) {
        status = STATUS_INVALID_PARAMETER;
    } else {
        status = STATUS_SUCCESS;
    }
    /* Written between the two locked stretches, since ZwWriteFile may not be called with the spin
       lock held. */
    if (status == STATUS_SUCCESS && code == FRAME_REQUEST) {
        writeRecord(irp->AssociatedIrp.SystemBuffer);
    }
    lockState(&irql);
    if (status != STATUS_SUCCESS) {
        ++counts.refusedRequests;
    } else if (code == FRAME_REQUEST) {
        ++counts.frames;
    } else {
        ++counts.endOfFrames;
    }
    unlockState(irql);
    return complete(irp, status);
}

/* Takes a held request out of the list; FALSE when it is not there (any more). */
static BOOLEAN takeHeld(PIRP irp) {
    for (int i = 0; i < MAX_HELD; ++i) {
        if (held[i] == irp) {
            held[i] = NULL;
            /* The caller holds the lock, so slot and count change together and counts.held stays
               the number of filled slots. */
            --counts.held;
            return TRUE;
        }
    }
    return FALSE;
}

static VOID NTAPI cancelHeld(PDEVICE_OBJECT object, PIRP irp) {
    (void)object;
    /* The I/O manager calls a cancel routine with the system's cancel lock held, and the routine
       must release it, at the level saved in the request. Only then is the driver's own lock
       taken. */
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KIRQL irql;
    lockState(&irql);
    const BOOLEAN mine = takeHeld(irp);
    if (mine) {
        ++counts.cancelled;
    }
    unlockState(irql);
    if (mine) {
        complete(irp, STATUS_CANCELLED);
    }
}

/* Answers every held request in the mode now set. */
static void releaseHeld(ULONG mode) {
    /* One request per pass: answer takes the lock itself, so it cannot be called while the list is
       being searched under it. */
    for (;;) {
        PIRP irp = NULL;
        KIRQL irql;
        lockState(&irql);
        for (int i = 0; i < MAX_HELD && irp == NULL; ++i) {
            /* Taking the cancel routine away decides who finishes the request. A NULL result means
               cancellation has already begun; the slot is then left for cancelHeld, and the
               request is not completed twice. */
            if (held[i] != NULL && IoSetCancelRoutine(held[i], NULL) != NULL) {
                irp = held[i];
                takeHeld(irp);
            }
        }
        unlockState(irql);
        if (irp == NULL) {
            return;
        }
        /* This value is no GtUsbMode; unload passes it to have the requests ended rather than
           answered. They do not add to counts.cancelled. */
        if (mode == (ULONG)-1) {
            complete(irp, STATUS_CANCELLED);
        } else {
            answer(irp, mode);
        }
    }
}

static NTSTATUS holdOrAnswer(PIRP irp) {
    KIRQL irql;
    lockState(&irql);
    /* Mode and slot are handled under one hold of the lock, so a request cannot be parked on the
       old mode after controlRequest has changed it and swept the list. Neither owner nor code is
       looked at here; answer checks them on release. */
    const ULONG mode = counts.mode;
    if (mode == GTUSB_MODE_STALL) {
        for (int i = 0; i < MAX_HELD; ++i) {
            if (held[i] == NULL) {
                held[i] = irp;
                ++counts.held;
                /* Marked before the lock is released, because from then on another thread may
                   complete the request. */
                IoMarkIrpPending(irp);
                IoSetCancelRoutine(irp, cancelHeld);
                unlockState(irql);
                return STATUS_PENDING;
            }
        }
    }
    unlockState(irql);
    /* With all 16 slots taken, a 17th request during a stall is not held but answered as in refuse
       mode. */
    return answer(irp, mode == GTUSB_MODE_STALL ? GTUSB_MODE_REFUSE : mode);
}

static NTSTATUS controlRequest(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    const ULONG in = stack->Parameters.DeviceIoControl.InputBufferLength;
    const ULONG out = stack->Parameters.DeviceIoControl.OutputBufferLength;
    void *buffer = irp->AssociatedIrp.SystemBuffer;
    KIRQL irql;
    if (code == GTUSB_CONTROL_SET_MODE && in == sizeof(uint32_t)) {
        const ULONG mode = *(const uint32_t *)buffer;
        /* The mode is unsigned, so one bound is enough: 0 to 2 pass, 3 and above fail and leave
           the mode as it was. */
        if (mode > GTUSB_MODE_REFUSE) {
            return complete(irp, STATUS_INVALID_PARAMETER);
        }
        lockState(&irql);
        counts.mode = mode;
        unlockState(irql);
        if (mode != GTUSB_MODE_STALL) {
            releaseHeld(mode);
        }
        return complete(irp, STATUS_SUCCESS);
    }
    if (code == GTUSB_CONTROL_COUNTS && out == sizeof(struct GtUsbCounts)) {
        lockState(&irql);
        RtlCopyMemory(buffer, &counts, sizeof counts);
        unlockState(irql);
        /* Information is the number of bytes copied back to the caller. complete would set it to 0
           and the counts would not arrive. */
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = sizeof counts;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_SUCCESS;
    }
    return complete(irp, STATUS_INVALID_PARAMETER);
}

static NTSTATUS NTAPI dispatchCreate(PDEVICE_OBJECT object, PIRP irp) {
    if (object == control) {
        return complete(irp, STATUS_SUCCESS);
    }
    KIRQL irql;
    lockState(&irql);
    /* The device takes one open at a time, as the makers' does. */
    const BOOLEAN granted = owner == NULL && counts.mode != GTUSB_MODE_REFUSE;
    /* A stall does not stand in the way of an open; only an existing owner or refuse mode does,
       and both give the same busy status. */
    if (granted) {
        owner = IoGetCurrentIrpStackLocation(irp)->FileObject;
        counts.openNow = 1;
        ++counts.opens;
    } else {
        ++counts.refusedOpens;
    }
    unlockState(irql);
    return complete(irp, granted ? STATUS_SUCCESS : STATUS_DEVICE_BUSY);
}

static NTSTATUS NTAPI dispatchClose(PDEVICE_OBJECT object, PIRP irp) {
    if (object == device) {
        KIRQL irql;
        lockState(&irql);
        /* Only the owner's close frees the device. Closing a handle whose open was refused must
           not let a second opener in beside the first. */
        if (IoGetCurrentIrpStackLocation(irp)->FileObject == owner) {
            owner = NULL;
            counts.openNow = 0;
        }
        unlockState(irql);
    }
    return complete(irp, STATUS_SUCCESS);
}

static NTSTATUS NTAPI dispatchControl(PDEVICE_OBJECT object, PIRP irp) {
    return object == control ? controlRequest(irp) : holdOrAnswer(irp);
}

static VOID NTAPI unload(PDRIVER_OBJECT driver) {
    (void)driver;
    /* Held requests end first, while the code and devices they depend on still exist. The links go
       before the devices, so that no name is left pointing at a deleted one. */
    releaseHeld((ULONG)-1);
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, GTUSB_DEVICE_LINK);
    IoDeleteSymbolicLink(&link);
    RtlInitUnicodeString(&link, GTUSB_CONTROL_LINK);
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(device);
    IoDeleteDevice(control);
    if (record != NULL) {
        ZwClose(record);
        record = NULL;
    }
}

static NTSTATUS makeDevice(PDRIVER_OBJECT driver, const WCHAR *name, const WCHAR *linkName,
                           PDEVICE_OBJECT *made) {
    UNICODE_STRING deviceName;
    UNICODE_STRING link;
    RtlInitUnicodeString(&deviceName, name);
    RtlInitUnicodeString(&link, linkName);
    /* Not created as exclusive: the limit of one open is kept by dispatchCreate, which can
       therefore count the refusals. */
    NTSTATUS status = IoCreateDevice(driver, 0, &deviceName, FILE_DEVICE_UNKNOWN, 0, FALSE, made);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    (*made)->Flags |= DO_BUFFERED_IO;
    status = IoCreateSymbolicLink(&link, &deviceName);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(*made);
        *made = NULL;
    }
    return status;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    KeInitializeSpinLock(&lock);
    /* Zero is also GTUSB_MODE_NORMAL, so each start of the driver begins in normal mode. */
    RtlZeroMemory(&counts, sizeof counts);
    RtlZeroMemory(held, sizeof held);
    NTSTATUS status = makeDevice(driver, GTUSB_DEVICE_NAME, GTUSB_DEVICE_LINK, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = makeDevice(driver, GTUSB_CONTROL_NAME, GTUSB_CONTROL_LINK, &control);
    /* The unload routine is not called for a driver whose DriverEntry fails, so the first device
       and its link are undone here. */
    if (!NT_SUCCESS(status)) {
        UNICODE_STRING link;
        RtlInitUnicodeString(&link, GTUSB_DEVICE_LINK);
        IoDeleteSymbolicLink(&link);
        IoDeleteDevice(device);
        return status;
    }
    /* Reports no failure: without a usable path or file the driver still loads, and writeRecord
       then does nothing. */
    openRecord(registryPath);
    driver->MajorFunction[IRP_MJ_CREATE] = dispatchCreate;
    driver->MajorFunction[IRP_MJ_CLOSE] = dispatchClose;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatchControl;
    driver->DriverUnload = unload;
    return STATUS_SUCCESS;
}
