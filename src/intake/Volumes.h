#pragma once
// The places offered by the area chooser of the new-disc dialog: the mounted
// volumes a person would pick (removable media, and what is mounted below
// /media, /run/media and /mnt), then the home folder and "/". Each is shown
// as its label, a blank and its mount point in brackets: "DATA (/media/u/DATA)".
// Text here is UTF-8, as the system gives it.
#include <string>
#include <string_view>
#include <vector>

#include "intake/MountTable.h"

namespace mavora {

std::string DefaultHomeFolder();  // $HOME, else the password entry's folder

struct Volume {
    std::string label;      // the file system label, else the last component of the path
    std::string path;       // the folder to scan
    std::string shownText;  // label + " (" + path + ")"
};

// byLabelDir is /dev/disk/by-label: one link per labelled device, named by
// the label with blanks and other bytes escaped as \xHH. A device without a
// link there, and an image file mounted through FUSE (fuseiso), is asked for
// its label directly (ProbeLabel); procDir is where the FUSE programs' command
// lines are read to find the image of such a mount.
std::vector<Volume> ListVolumes(const MountTable& mounts, const std::string& byLabelDir = "/dev/disk/by-label",
                                const std::string& homeFolder = DefaultHomeFolder(),
                                const std::string& procDir = "/proc");

// The file system label of a block device or an image file (an ISO 9660
// image gives the volume identifier of its descriptor), read with libblkid;
// empty when there is none or the source cannot be read.
std::string ProbeLabel(const std::string& source);

// The image file that a fuseiso process mounted at mountPoint, found from
// the command lines under procDir; empty when none is found.
std::string FuseImageOf(const std::string& mountPoint, const std::string& procDir = "/proc");

// The default disc name of a chooser entry: the shown text without the
// bracketed path and the blank before it, so the label remains. (The
// original rule cut a fixed five characters, " (D:)"; a mount point has no
// fixed length.) A text not ending in that suffix is returned whole.
std::string DefaultDiscName(std::string_view shownText, std::string_view path);

}  // namespace mavora
