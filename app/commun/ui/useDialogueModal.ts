// A <dialog> shown as modal while the component is mounted: Escape and the shell's back
// action both call `fermer` (which may close an inner menu first).
import { useEffect, useRef, type RefObject } from 'react';

export function useDialogueModal(
  ref: RefObject<HTMLDialogElement | null>,
  fermer: () => void,
  signalerRetour?: (fermer: () => void) => () => void,
): void {
  // Registered once: a caller's new function identity must not re-stack the back action.
  const retour = useRef(signalerRetour);
  useEffect(() => {
    const d = ref.current;
    if (d && !d.open) {
      try {
        d.showModal();
      } catch {
        d.setAttribute('open', '');
      }
    }
    const annuler = (e: Event) => {
      e.preventDefault();
      fermer();
    };
    d?.addEventListener('cancel', annuler);
    const retirer = retour.current?.(fermer);
    return () => {
      d?.removeEventListener('cancel', annuler);
      retirer?.();
    };
  }, [ref, fermer]);
}
