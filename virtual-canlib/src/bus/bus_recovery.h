// What lets the bus outlive a process that dies while using it: the delivery journal (a frame
// reaches all its receivers or none), the repair the next holder of the lock makes, and the
// closing of handles whose processes are gone. The crash-test hooks (vcanCrashDuringNextDelivery)
// fire here, at the two points of a delivery where a death matters. Callers hold the bus lock.
#ifndef VELMORA_VIRTUAL_CANLIB_BUS_RECOVERY_H
#define VELMORA_VIRTUAL_CANLIB_BUS_RECOVERY_H

#include "bus/bus_storage.h"

namespace vcan {

// Makes the delivery prepared in bus.shared.delivery visible: commits it, stores every position,
// clears the commit. A death anywhere in between leaves it for recoverBus to finish.
void commitDelivery(Bus& bus);

// Where a receive position (or Delivery::kOverrun) becomes visible to the receiver.
void publishReceive(HandleSlot& receiver, uint32_t receive_position);

// Closes the handles of processes that are gone. Called at opens, now and then while frames are
// sent, and after a death.
void reclaimDeadOwners(Bus& bus);

// The on-bus list from the slots' own flags: a death between the two may have left them apart.
void rebuildOnBusList(BusState& bus);

// Makes the bus whole after a process died holding its lock: finishes or drops the delivery it
// was making, rebuilds the list of on-bus slots, and closes the handles of dead processes. Then
// sends what is acknowledged now (the dead one may have been putting a node on the bus).
void recoverBus(Bus& bus);

}  // namespace vcan

#endif
