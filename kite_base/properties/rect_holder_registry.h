#pragma once
// Where rectangle holders announce themselves: the layout editor (a layer above the properties) keeps the list of
// every live holder, so a holder registers while it is made and unregisters while it goes. The editor installs
// itself here when it becomes the active editor; with none installed the holders register nowhere.
namespace oxlin::kite {

class RectanglePropertyHolderBase;

class RectangleHolderRegistry {
public:
    virtual ~RectangleHolderRegistry() = default;
    virtual void add_holder(RectanglePropertyHolderBase* holder) = 0;
    // Does nothing for a holder that is not registered.
    virtual void remove_holder(RectanglePropertyHolderBase* holder) = 0;
};

// Null when no editor is active.
void set_rectangle_holder_registry(RectangleHolderRegistry* registry);
RectangleHolderRegistry* rectangle_holder_registry();

} // namespace oxlin::kite
