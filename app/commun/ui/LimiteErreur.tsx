// The error boundary around each screen: a screen that fails while drawing shows a
// short French message and a way back to the dashboard, never a blank page. The rest
// of the frame (header, navigation) stays usable.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Bouton } from './Bouton';

export const MSG_ECRAN_EN_ERREUR = "Cet écran n'a pas pu s'afficher.";
export const MSG_ECRAN_AIDE =
  'Vos données ne sont pas touchées. Revenez au tableau de bord, puis rouvrez cet écran ; si le problème revient, une fiche reçue d’un autre appareil est peut-être en cause.';

interface Props {
  children: ReactNode;
  /** Goes back to the dashboard. */
  retourAccueil: () => void;
  /** Changes when another screen is shown: the boundary then tries again. */
  cle?: string;
  /** Told of each failure (tests, a journal of faults). */
  surErreur?: (erreur: unknown, info: ErrorInfo) => void;
}

interface Etat {
  enErreur: boolean;
  cle?: string;
}

export class LimiteErreur extends Component<Props, Etat> {
  state: Etat = { enErreur: false, cle: this.props.cle };

  static getDerivedStateFromError(): Partial<Etat> {
    return { enErreur: true };
  }

  static getDerivedStateFromProps(props: Props, etat: Etat): Partial<Etat> | null {
    // Another screen: draw it afresh.
    return props.cle !== etat.cle ? { enErreur: false, cle: props.cle } : null;
  }

  componentDidCatch(erreur: unknown, info: ErrorInfo): void {
    this.props.surErreur?.(erreur, info);
  }

  render(): ReactNode {
    if (!this.state.enErreur) return this.props.children;
    return (
      <section className="v-carte v-limite-erreur" role="alert" aria-labelledby="limite-erreur-titre">
        <h2 id="limite-erreur-titre">{MSG_ECRAN_EN_ERREUR}</h2>
        <p className="v-doux">{MSG_ECRAN_AIDE}</p>
        <div className="v-rangee">
          <Bouton variante="primaire" icone="accueil" onClick={this.props.retourAccueil}>
            Tableau de bord
          </Bouton>
          <Bouton onClick={() => this.setState({ enErreur: false })}>Réessayer</Bouton>
        </div>
      </section>
    );
  }
}
