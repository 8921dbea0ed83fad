// The shell's back request on a module screen: it closes the first thing still open,
// innermost first; with nothing open the request is left to the shell, which leaves the screen.
import { useEffect, useRef } from 'react';

/** What is open and how the back request closes it, innermost first. */
export type EtapesRetour = ReadonlyArray<readonly [ouvert: boolean, fermer: () => void]>;

export function useRetourModule(etapes: EtapesRetour): void {
  // The request is answered from the state last drawn.
  const etapesRef = useRef(etapes);
  etapesRef.current = etapes;
  useEffect(() => {
    const surRetour = (e: Event) => {
      const etape = etapesRef.current.find(([ouvert]) => ouvert);
      if (!etape) return;
      etape[1]();
      // Cancelled: the shell knows the request was used here.
      e.preventDefault();
    };
    window.addEventListener('vestra-back-module', surRetour);
    return () => window.removeEventListener('vestra-back-module', surRetour);
  }, []);
}
