#pragma once
// The owner-drawn menu model: one record per menu position (text, image,
// flags, command), kept over the menu layer so the items can be measured
// and painted from the records, and mirrored into Qt menus before a popup
// shows. GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/menus/menu_layer.h"

class QImage;

namespace korvex::ui::menus {

struct MenuItemRecord {
    std::u16string text;  // label, tab, accelerator text; empty for none
    int32_t image_index = -1;
    uint32_t flags = 0;
    uintptr_t id = 0;  // the popup's handle for a popup; 0 for a separator
    int32_t sync_mark = 0;
};

// A name shown as a menu item as it is: each '&' doubled, so it marks no
// mnemonic and stays visible.
std::string escape_ampersands(const std::string& name);

// MatchMnemonic's answer: position in the low word, this in the high word.
inline constexpr uint32_t MNC_EXECUTE = 2;

class BCMenu {
public:
    BCMenu();
    virtual ~BCMenu();
    BCMenu(const BCMenu&) = delete;
    BCMenu& operator=(const BCMenu&) = delete;

    MenuHandle GetSafeHmenu() const { return menu_; }
    // Creates an empty popup (context menus built by a caller).
    bool CreatePopupMenu();
    // Hands the menu handle to the caller; the records stay with the object.
    MenuHandle Detach();

    // 1 loaded from the current resource source, 0 when the menu is missing
    // or its template is damaged (the menu is then unchanged).
    virtual int LoadMenu(uint32_t id);
    // "#191" names menu 191; other names are not resources of ours.
    virtual int LoadMenu(const char* name);
    // Loads template bytes directly.
    int LoadMenuTemplate(const uint8_t* data, size_t size);
    virtual void DestroyMenu();

    int AppendItem(const char16_t* text, uint32_t flags, uintptr_t id);
    int InsertItem(int position, const char16_t* text, uint32_t flags, uintptr_t id);
    // With a bitmap the record gets its image through the image registry
    // (none until the registry is installed); a null bitmap means no image.
    int InsertBitmapItem(int position, uint32_t flags, uintptr_t id, const char16_t* text, const QImage* bitmap);
    int DeleteItem(int position, uint32_t flags);
    int SetItemText(int position, const char* text, uint32_t flags);
    int GetItemText(int position, std::string* text, uint32_t flags);

    // Narrow (UTF-8) forms; null or invalid text becomes no text.
    int AppendItemNarrow(const char* text, uint32_t flags, uintptr_t id);
    int InsertItemNarrow(int position, const char* text, uint32_t flags, uintptr_t id);
    int AppendBitmapItemNarrow(int position, const char* text, uint32_t flags, uintptr_t id, const QImage* bitmap);

    void Synchronize();
    static void SynchronizeMenu(BCMenu* menu);
    static int IsManagedMenu(MenuHandle menu);
    static uint32_t MatchMnemonic(char16_t character, uint32_t flags, BCMenu* menu);
    BCMenu* FindCommandMenu(uintptr_t command, int* position);
    void AlignAccelerators();
    int LeadingItemCount();

    // The object that manages a handle (the framework's handle map).
    static BCMenu* FromHandle(MenuHandle menu);
    static int FindGlobalImage(uintptr_t command);

    int RecordCount() const { return int(records_.size()); }
    // Null outside the array.
    MenuItemRecord* Record(int index);
    bool IsMenuBar() const { return menu_bar_; }

    // Width of a narrow text in the menu font; tests inject metrics.
    using TextMeasure = std::function<int(const std::string&)>;
    static void SetTextMeasure(TextMeasure measure);  // null: the menu font
    // The process-wide image registry the items' image indexes point into;
    // without one no item has an image.
    class ImageRegistry {
    public:
        virtual ~ImageRegistry() = default;
        // Registers a bitmap under a command: the registry index or -1.
        virtual int Add(const QImage& image, uintptr_t command) = 0;
        // The first index of the command's image, -1 when there is none.
        virtual int Find(uintptr_t command) = 0;
        // Registers image `index` of a list (16 x 16 images side by side,
        // transparent where masked): the registry index or -1.
        virtual int AddListImage(const QImage& list, int index, uintptr_t command);
    };
    static void SetImageRegistry(ImageRegistry* registry);
    static ImageRegistry* GetImageRegistry();

    // Toolbar images for the items of this menu tree: every button of the
    // toolbar resource whose command is in the tree gives that command its
    // image. 1 when the toolbar and its strip were found, else 0.
    int LoadToolbar(int id);
    // The same from button ids (0 a separator) and their strip, where the
    // strip's RGB(236, 233, 216) stands for the button face.
    int LoadToolbar(const std::vector<uint16_t>& buttons, const QImage& strip);
    // Every toolbar in order, even after a failure; 1 when all loaded.
    int LoadToolbars(const int* ids, int count);
    // Gives every item of the command image `index` of `list`. 1 when the
    // command is in the tree, else 0.
    int SetCommandImage(uintptr_t command, const QImage& list, int index);

private:
    int InsertRecordAndItem(int position, const char16_t* text, uint32_t flags, uintptr_t id, int image,
                            bool use_leading_offset, bool plain_pass);
    void PlainTopLevelItems();
    void ForgetPopup(MenuHandle popup);
    std::string NarrowRecordText(const MenuItemRecord& record) const;

    MenuHandle menu_ = 0;
    std::vector<std::unique_ptr<MenuItemRecord>> records_;
    std::vector<MenuHandle> sub_menus_;
    bool menu_bar_ = false;
};

}  // namespace korvex::ui::menus
