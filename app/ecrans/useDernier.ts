// A ref that always holds the value of the last render, so stable callbacks can read
// the current state without changing identity.
import { useRef, type MutableRefObject } from 'react';

export function useDernier<T>(valeur: T): MutableRefObject<T> {
  const ref = useRef(valeur);
  ref.current = valeur;
  return ref;
}
