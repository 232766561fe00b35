! Development-time reference for the scan tests: an independent transcription
! of the grid scan in Fortran, whose console output for a set of known
! functions is committed as the expected tables under ../data/. Regenerate
! with ./generate.sh (needs gfortran).
module scanmod
  implicit none
  integer :: which = 0, nspec = 1
contains
  subroutine fun(v, x, n)
    integer, intent(in) :: n
    real(8), intent(in) :: x(n)
    real(8), intent(out) :: v
    select case (which)
    case (1)
      v = 4d0*(x(1) - 0.25d0)**2 + 0.75d0
    case (2)
      v = 0.25d0*floor(abs(x(1) - 1d0)) + 0.5d0*floor(abs(x(3) + 2d0)/3d0) + 0.01d0*x(2) - 0.3d0
    case (3)
      v = 2000d0 + x(1)
    case default
      v = 0
    end select
  end subroutine fun

  recursive subroutine scanit(n, ybest, pbest, pr, pmin, pmax, iuse, ndim)
    integer :: n, ndim, iuse(ndim)
    real(8) :: ybest, pbest(ndim), pr(ndim), pmin(ndim), pmax(ndim)
    integer :: m, j, level
    real(8) :: v
    do while (n > 0)
      if (iuse(n) /= 0) exit
      n = n - 1
    end do
    if (n > 0) then
      m = iuse(n)
      level = n - 1
      do j = m, 0, -1
        pr(n) = pmin(n) + j*((pmax(n) - pmin(n))/m)
        call scanit(level, ybest, pbest, pr, pmin, pmax, iuse, ndim)
      end do
      return
    end if
    call fun(v, pr, ndim)
    if (v < ybest) then
      ybest = v
      pbest = pr
      if (v < nspec*0.25) then
        write(*, '(a,f10.6,(t16,30f6.2))') 'SCAN_', v, pr
      else
        write(*, '(a,f11.6,(t16,30f6.2))') 'SCAn', v, pr
      end if
    else
      if (v < nspec*0.25) then
        write(*, '(a,f10.6,(t16,30f6.2))') 'scaN_', v, pr
      else
        write(*, '(a,f11.6,(t16,30f6.2))') 'scan', v, pr
      end if
    end if
  end subroutine scanit
end module scanmod

program scan_ref
  use scanmod
  implicit none
  character(len=32) :: arg
  integer :: ndim, n
  integer, allocatable :: iuse(:)
  real(8), allocatable :: pbest(:), pr(:), pmin(:), pmax(:)
  real(8) :: ybest
  open(6, round='compatible')
  call get_command_argument(1, arg)
  read(arg, *) which
  select case (which)
  case (1)
    ndim = 1
    nspec = 4
  case (2)
    ndim = 4
    nspec = 2
  case default
    ndim = 2
    nspec = 1
  end select
  allocate(iuse(ndim), pbest(ndim), pr(ndim), pmin(ndim), pmax(ndim))
  select case (which)
  case (1)
    iuse = 4
    pmin = 0
    pmax = 1
    pbest = -4
  case (2)
    iuse = (/ 1, 0, 2, 0 /)
    pmin = (/ -1d0, 0d0, -5d0, 0d0 /)
    pmax = (/ 3d0, 0d0, 4d0, 0d0 /)
    pbest = (/ -1d0, 7.5d0, -2d0, 0.125d0 /)
  case (3)
    iuse = (/ 3, 1 /)
    pmin = (/ 10d0, -2d0 /)
    pmax = (/ 1500d0, 2d0 /)
    pbest = (/ -3d0, -1d0 /)
  end select
  pr = pbest
  ybest = 1000d0
  n = ndim
  call scanit(n, ybest, pbest, pr, pmin, pmax, iuse, ndim)
  write(*, '(a,i3,f15.7,(t25,30f10.4))') 'best', n, ybest, pbest
end program scan_ref
