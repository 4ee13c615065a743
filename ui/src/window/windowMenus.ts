// The window's own menus: the open menu of the menu bar and the scheme picker under the title bar.
// Either closes when the other opens, and the dialogs close both as they open.

import { StateCell } from "../library/stateCell";
import type { MenuKey } from "../actions/menus";

export interface WindowMenusState {
  readonly openMenu: MenuKey | null;
  readonly pickerOpen: boolean;
}

export class WindowMenus extends StateCell<WindowMenusState> {
  constructor() {
    super({ openMenu: null, pickerOpen: false });
  }

  openMenu = (menu: MenuKey | null): void => {
    this.set(menu ? { openMenu: menu, pickerOpen: false } : { openMenu: null });
  };

  closeMenu = (): void => {
    if (this.get().openMenu !== null) this.set({ openMenu: null });
  };

  togglePicker = (): void => {
    this.set({ pickerOpen: !this.get().pickerOpen, openMenu: null });
  };

  openPicker = (): void => {
    this.set({ pickerOpen: true });
  };

  closePicker = (): void => {
    if (this.get().pickerOpen) this.set({ pickerOpen: false });
  };

  closeAll = (): void => {
    const { openMenu, pickerOpen } = this.get();
    if (openMenu !== null || pickerOpen) this.set({ openMenu: null, pickerOpen: false });
  };
}
