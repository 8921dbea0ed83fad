// The shell as seen by the module screens; null when a piece is rendered on its own.
import { useContext } from 'react';
import { ContexteCoquille, type Coquille } from '../ecrans/contexteCoquille';

export function useCoquilleOptionnelle(): Coquille | null {
  return useContext(ContexteCoquille);
}
